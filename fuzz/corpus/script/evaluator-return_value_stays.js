function f() { return 1; x = 2; } y = f();
y;