o = {}; o.f = 1; g = o.f; h = [1]; h[0]();
Error Expecting '0' to be a function at (line: 1, col: 39);