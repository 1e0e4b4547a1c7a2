
true;