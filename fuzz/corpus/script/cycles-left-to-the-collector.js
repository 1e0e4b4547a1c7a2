// Cycles nobody breaks: some stay reachable, some are dropped at once,
// some only inside an eval that runs while the outer text runs.
a = {}; a.self = a;
b = {}; c = {}; b.c = c; c.b = b; b = 0;
o = {v: 1}; o.k = new o; o.k.prototype.back = o.k;
function f(x) { return x; } f.x = f;
function me() { this.me = this; return 0; }
p = {m: me}; p.m();
function ring(n) { var first = {}; var last = first; for (i = 0; i < n; i++) { var x = {}; last.next = x; last = x; } last.next = first; return first; }
r = ring(50); r = ring(5);
arr = [1, 2]; arr.push(arr); arr[0] = [arr];
eval("e = {}; e.e = e; e = 0; kept = {}; kept.kept = kept;");
cl = a.clone();
j = JSON.stringify(a, 0);
for (k = 0; k < 20; k++) { t = {}; t.t = t; u = {t: t}; t.u = u; }
