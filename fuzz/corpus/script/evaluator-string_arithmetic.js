x = "a" - 1;
Error This operation not supported on the string datatype at (line: 1, col: 11);