SET LIST ON;
SELECT
  addmonth(TIMESTAMP '2009-01-31 10:00:00', 1) AS "addmonth Jan 31 + 1",
  addmonth(NULL, 1) AS "addmonth NULL",
  addyear(TIMESTAMP '2008-02-29 00:00:00', 1) AS "addyear Feb 29 2008 + 1",
  incdate(TIMESTAMP '2009-01-31 00:00:00', 1, 1, 0) AS "incdate Jan 31 +1d +1m",
  ageinyears(TIMESTAMP '1970-06-15 00:00:00', TIMESTAMP '2009-06-14 00:00:00') AS "ageinyears",
  kalenderwoche(TIMESTAMP '2010-01-03 00:00:00') AS "ISO week of 2010-01-03",
  firstdaykw(1, 2010) AS "Monday of ISO week 1 of 2010",
  ageinworkingdays(TIMESTAMP '2009-09-28 00:00:00', TIMESTAMP '2009-10-05 00:00:00', 67) AS "working days Mon-Mon",
  indminutesbetween(TIMESTAMP '2009-09-25 08:00:00', TIMESTAMP '2009-09-25 08:30:00') AS "industrial minutes 30 min",
  addperiod('10:30:00', '20:45:30') AS "addperiod",
  osterdatum(2009) AS "Easter 2009",
  cmonthlonglang(TIMESTAMP '2009-03-01 00:00:00', 'de') AS "March in German",
  cdowlonglang(TIMESTAMP '2009-09-22 00:00:00', 'is') AS "Tuesday in Icelandic",
  numinwords(3.25, 2, 'fr') AS "numinwords 3.25 fr",
  fact(10) AS "fact(10)",
  fileversion() AS "fileversion"
FROM rdb$database;
