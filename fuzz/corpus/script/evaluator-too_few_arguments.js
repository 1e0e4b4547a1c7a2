function f(a, b) {} f(1);
Error Got ')' expected EOF at (line: 1, col: 24) in 'function f(a, b) {} f(1);' at (line: 1, col: 23);