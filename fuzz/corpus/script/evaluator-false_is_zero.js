
false;