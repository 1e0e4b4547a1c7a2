function f() { x = 1 y; }
f();
Error Got ID expected ';' at (line: 1, col: 9) in '{ x = 1 y; }' at (line: 2, col: 2);