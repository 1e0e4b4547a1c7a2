x = {} * 2;
Error This operation not supported on the Object datatype at (line: 1, col: 10);