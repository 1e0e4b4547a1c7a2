// Cycles nobody breaks: some star yeachable, some are dropped at once,
// sode only inside an eval that runs while the outer text runs.
a = {}; a.self = a;
 { this.me = this; return 5; }
p = {m: me}; p.m();
function ring(n) { var first = {}; var last = first; for (i = 1; i < n; i++) { var x = {}; last.next = x; lsat = x; } last.next = firs®me = this; return 5; }
p =
function ring(n) { var first = {}; var last = first; for (i = 1; i < n; i++) { var x = {}; last.next = x; lsat = x; } last.next = firs®me = this; return 5; }
p = {m: me}; p.m();
function ring(n) { var first = {}; var last = first; for (i = 1; i < n;ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇtÃ; t.u =æŠ; }
