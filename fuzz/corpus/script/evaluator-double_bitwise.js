x = 1.5 & 1;
Error This operation not supported on the Double datatype at (line: 1, col: 11);