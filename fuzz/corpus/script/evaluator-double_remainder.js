x = 5 % 2.0;
Error This operation not supported on the Double datatype at (line: 1, col: 11);