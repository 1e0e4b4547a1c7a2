t = 0; for (i = 0; i < 100; i++) { if (i % 2 == 0) t += i; else t -= 1; }
j = 0; while (j < 50) { j++; }
for (k = 10; k > 0; k--) ; var v = 3; var o = {}; var o.p = 4;