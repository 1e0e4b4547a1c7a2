x = [,1];
Error Got ',' expected EOF at (line: 1, col: 6) in 'x = [,1];' at (line: 1, col: 5);