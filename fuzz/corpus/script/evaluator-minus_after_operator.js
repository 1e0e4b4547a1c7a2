x = 2 * -3;
Error Got '-' expected EOF at (line: 1, col: 9) in 'x = 2 * -3;' at (line: 1, col: 7);