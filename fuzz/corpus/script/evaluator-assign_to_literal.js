x = 1; 5 = x;
Trying to assign to an un-named type
;