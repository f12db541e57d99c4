SET LIST ON;
SELECT
  addmonth(TIMESTAMP '2009-01-31 10:00:00', 1) AS "addmonth Jan 31 + 1",
  addmonth(NULL, 1) AS "addmonth NULL",
  addyear(TIMESTAMP '2008-02-29 00:00:00', 1) AS "addyear Feb 29 2008 + 1",
  incdate(TIMESTAMP '2009-01-31 00:00:00', 1, 1, 0) AS "incdate Jan 31 +1d +1m",
  addsecond(TIMESTAMP '2009-12-31 23:59:59', 1) AS "addsecond New Year",
  fileversion() AS "fileversion"
FROM rdb$database;
