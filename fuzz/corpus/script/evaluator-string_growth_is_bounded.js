s = "0123456789abcdef"; for (i = 0; i < 100; i++) s += s;
Error String too long at (line: 1, col: 56);