function f() {} f(
Error Got EOF expected ')' at (line: 1, col: 19) in 'function f() {} f(' at (line: 1, col: 18);