function f() { return; }
f();