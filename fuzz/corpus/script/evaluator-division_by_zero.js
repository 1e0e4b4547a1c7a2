x = 1 / 0;
Error Division by zero at (line: 1, col: 9);