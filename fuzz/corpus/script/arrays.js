a = [1, "two", [3, 4], {five: 5}]; a.push(6); a[10] = 11; n = a.length; s = a.join("|"); b = a[2][1]; c = a["3"].five; e = [];
for (i = 0; i < 5; i++) e.push(i * i); t = e.join(",");