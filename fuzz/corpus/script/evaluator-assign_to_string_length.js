s = "abc"; s.length = 5;
Trying to assign to an un-named type
;