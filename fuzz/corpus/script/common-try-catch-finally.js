// try around calls that throw values and objects; finally on every way out.
function parse(text) {
    if (text == "") throw "empty";
    if (text.indexOf("{") != 0) throw {message: "not an object: " + text};
    return text.length;
}
var inputs = ["{a}", "", "plain", "{bb}"];
for (var i = 0; i < inputs.length; i++) {
    try {
        print("parsed " + parse(inputs[i]));
    } catch (e) {
        if (typeof e == "object") print("error " + e.message);
        else print("thrown " + e);
    } finally {
        print("done " + i);
    }
}
function early() {
    try {
        return "from try";
    } finally {
        print("finally before return");
    }
}
print(early());
try {
    try {
        throw 1;
    } catch (e) {
        throw e + 1;
    }
} catch (e) {
    print("outer caught " + e);
}
var count = 0;
while (count < 5) {
    try {
        count++;
        if (count == 3) break;
    } finally {
        print("round " + count);
    }
}
