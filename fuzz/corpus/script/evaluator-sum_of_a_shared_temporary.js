function f(n) { n = n + 1; return n; } k = 1;
f(k + 0) * 10 + k;