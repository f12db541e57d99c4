# The statements of bench/server_mix.sh: one a family, each a SELECT over the
# table mix (columns n INTEGER, d DOUBLE PRECISION, ts TIMESTAMP, ts2 TIMESTAMP,
# s VARCHAR(40) CHARACTER SET WIN1252, u VARCHAR(40) CHARACTER SET UTF8, b BLOB)
# whose every column is COUNT of one call per row. Texts are short, as most are.
SELECT COUNT(blobsize(b)), COUNT(blobaspchar(b)) FROM mix
SELECT COUNT(blobcatstr(b, s)) FROM mix
SELECT COUNT(crosssum(n)), COUNT(convertto33(n)) FROM mix
SELECT COUNT(tavro_pi()), COUNT(ageinyears(ts, ts2)) FROM mix
SELECT COUNT(addday(ts, n)), COUNT(firstdayweek(ts)) FROM mix
SELECT COUNT(osterdatum(1900 + n)), COUNT(dayofmonth(ts)) FROM mix
SELECT COUNT(encodedate(2000, 1 + MOD(n, 12), 1)), COUNT(cdowlonglang(ts, 'de')) FROM mix
SELECT COUNT(countweekdays(ts, ts2, 1)), COUNT(snvl(s, 'x')) FROM mix
SELECT COUNT(maxnum(d, 1.5)), COUNT(roundtoeven(d, 2)) FROM mix
SELECT COUNT(sin_rad(d)), COUNT(numinwords(d, 0, 'de')) FROM mix
SELECT COUNT(encryptmd5(s)), COUNT(tavro_upper(s)) FROM mix
SELECT COUNT(padleft(s, '0', 50)), COUNT(strrepeat(s, 2)) FROM mix
SELECT COUNT(soundex(s)), COUNT(substr(s, 'o')) FROM mix
SELECT COUNT(ltrim(s)), COUNT(tavro_replace(s, 'o', '0')) FROM mix
SELECT COUNT(time2dectime(ts)), COUNT(inttohex(n, 8)) FROM mix
SELECT COUNT(u_upper(u)), COUNT(u_substr(u, 'ä')) FROM mix
SELECT COUNT(u_left(u, 3)), COUNT(uuid1rand()) FROM mix
SELECT COUNT(fileversion()), COUNT(intrandom(1, 100)) FROM mix
