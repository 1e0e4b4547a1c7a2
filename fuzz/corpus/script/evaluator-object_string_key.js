o = {"k k": 1, j: 2,};
o["k k"] + o.j;