a = []; a[3] = 1;
a.length;