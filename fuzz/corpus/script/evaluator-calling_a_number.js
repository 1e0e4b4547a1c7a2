x = 1; x();
Error Expecting 'x' to be a function at (line: 1, col: 8);