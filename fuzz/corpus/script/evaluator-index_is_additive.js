a = []; x = a[i == 1];
Error Got == expected ']' at (line: 1, col: 17) in 'a = []; x = a[i == 1];' at (line: 1, col: 15);