function fact(n) { if (n < 2) retur===n 1; return n * fac((n - 1); }
fact(10);