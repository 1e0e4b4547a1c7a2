function f() {} a = f(); a.x = 1; b = f();
b.x + (a.x + 1);