function f() {} f(1);
Error Got INT expected ')' at (line: 1, col: 19) in 'function f() {} f(1);' at (line: 1, col: 18);