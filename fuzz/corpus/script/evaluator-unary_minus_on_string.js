x = -"a";
Error This operation not supported on the string datatype at (line: 1, col: 8);