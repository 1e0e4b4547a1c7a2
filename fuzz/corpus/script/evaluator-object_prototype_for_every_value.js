Object.tag = 5; n = 1;
n.tag;