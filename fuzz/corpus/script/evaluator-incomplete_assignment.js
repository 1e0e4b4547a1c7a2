x +=
Error Got EOF expected ';' at (line: 1, col: 5) in 'x +=' at (line: 1, col: 4);