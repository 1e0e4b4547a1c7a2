x = [1] - 1;
Error This operation not supported on the Array datatype at (line: 1, col: 11);