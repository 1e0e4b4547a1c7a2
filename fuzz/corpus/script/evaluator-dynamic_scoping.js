function g() { return v; } function h() { var v = 7; return g(); }
h();