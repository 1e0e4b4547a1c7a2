x = 1 << 2;
Error Got << expected ';' at (line: 1, col: 7) in 'x = 1 << 2;' at (line: 1, col: 5);