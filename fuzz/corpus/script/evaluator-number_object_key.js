x = {1: 2};
Error Got INT expected ID at (line: 1, col: 6) in 'x = {1: 2};' at (line: 1, col: 5);