x = a + -1;
Error Got '-' expected EOF at (line: 1, col: 9) in 'x = a + -1;' at (line: 1, col: 7);