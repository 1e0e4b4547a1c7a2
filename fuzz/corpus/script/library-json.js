t = "{\"a\": [1, 2.5, true, null, \"\\u00e9\\ud83d\\ude00\"], \"b\": {\"c\": -0, \"d\": 1e400}}"; v = JSON.parse(t);
w = JSON.stringify(v, null, 2) + JSON.stringify(v, null, 0) + JSON.stringify(v, 0); x = v.a[4] + v.b.c;
try { JSON.parse("[1,]"); } catch (e) { y = e; }
try { JSON.parse("{\n\"a\": tru}"); } catch (e) { z = e; }
