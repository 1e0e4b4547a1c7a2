x = (f)();
Error Got '(' expected ';' at (line: 1, col: 8) in 'x = (f)();' at (line: 1, col: 7);