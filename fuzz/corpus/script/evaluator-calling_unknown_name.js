nope();
Error Expecting 'nope' to be a function at (line: 1, col: 4);