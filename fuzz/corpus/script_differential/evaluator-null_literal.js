
null;