P = {}; o = new P(1);
Error Got INT expected ')' at (line: 1, col: 19) in 'P = {}; o = new P(1);' at (line: 1, col: 18);