
null + 2;