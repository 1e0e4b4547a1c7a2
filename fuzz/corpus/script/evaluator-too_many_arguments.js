function f(a) {} f(1, 2);
Error Got INT expected ')' at (line: 1, col: 23) in 'function f(a) {} f(1, 2);' at (line: 1, col: 21);