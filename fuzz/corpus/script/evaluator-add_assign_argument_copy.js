function f(s) { s += "!"; return s; } t = "a";
f(t) + t;