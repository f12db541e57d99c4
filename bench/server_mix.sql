# The statements of bench/server_mix.sh: one a family, each a SELECT over the
# table mix (columns n INTEGER, d DOUBLE PRECISION, ts TIMESTAMP, ts2 TIMESTAMP,
# s VARCHAR(40) CHARACTER SET WIN1252, u VARCHAR(40) CHARACTER SET UTF8, b BLOB)
# whose every column is COUNT of one call per row. Texts are short, as most are.
SELECT COUNT(blobsize(b)), COUNT(blobaspchar(b)), COUNT(blobleft(b, 10)), COUNT(blobsegmentcount(b)) FROM mix
SELECT COUNT(blobcatstr(b, s)), COUNT(strblob(s)) FROM mix
SELECT COUNT(crosssum(n)), COUNT(gtin8('1234567')), COUNT(isbn13check(s)), COUNT(weightcrosssum(n)) FROM mix
SELECT COUNT(convertto33(n)), COUNT(inttohex(n, 8)), COUNT(tavro_pi()) FROM mix
SELECT COUNT(ageinyears(ts, ts2)), COUNT(addday(ts, n)), COUNT(addmonth(ts, 1)), COUNT(firstdayweek(ts)) FROM mix
SELECT COUNT(osterdatum(1900 + n)), COUNT(dayofmonth(ts)), COUNT(dayofweek(ts)), COUNT(encodedate(2000, 1 + MOD(n, 12), 1)) FROM mix
SELECT COUNT(cdowlonglang(ts, 'de')), COUNT(cmonthlong(ts)), COUNT(datetostr(ts, '%Y-%m-%d')), COUNT(gformatd('dd.mm.yyyy', ts)) FROM mix
SELECT COUNT(countweekdays(ts, ts2, 1)), COUNT(time2dectime(ts)) FROM mix
SELECT COUNT(snvl(s, 'x')), COUNT(snvl2(s, s, 'x')), COUNT(invl(n, 0)), COUNT(dnvl(d, 0)) FROM mix
SELECT COUNT(maxnum(d, 1.5)), COUNT(roundtoeven(d, 2)), COUNT(sin_rad(d)), COUNT(fixedpoint(d, 2)), COUNT(dollarval(d)) FROM mix
SELECT COUNT(numinwords(d, 0, 'de')), COUNT(encryptmd5(s)), COUNT(intrandom(1, 100)) FROM mix
SELECT COUNT(tavro_upper(s)), COUNT(tavro_lower(s)), COUNT(propercase(s)), COUNT(keyup(s, 10)) FROM mix
SELECT COUNT(padleft(s, '0', 50)), COUNT(padright(s, '.', 50)), COUNT(strrepeat(s, 2)), COUNT(tavro_left(s, 5)), COUNT(mid(s, 2, 3)), COUNT(stringlength(s)) FROM mix
SELECT COUNT(soundex(s)), COUNT(substr(s, 'o')), COUNT(replacestring(s, 'o', '0', 1, 0)), COUNT(stripstring(s, 'o')), COUNT(digits(s)) FROM mix
SELECT COUNT(tavro_ltrim(s)), COUNT(tavro_rtrim(s)), COUNT(tavro_replace(s, 'o', '0')), COUNT(tavro_reverse(s)), COUNT(rot13(s)) FROM mix
SELECT COUNT(telefonnr(s, 0)), COUNT(floattostr(d, '%.2f')), COUNT(inttostr(n, '%05d')) FROM mix
SELECT COUNT(u_upper(u)), COUNT(u_lower(u)), COUNT(u_substr(u, 'ä')), COUNT(u_replacestring(u, 'ä', 'ae', 1, 0)) FROM mix
SELECT COUNT(u_left(u, 3)), COUNT(u_padleft(u, '*', 50)), COUNT(uuid1rand()), COUNT(fileversion()) FROM mix
