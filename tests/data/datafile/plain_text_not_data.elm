This is not the element data, just a text file.
Second line: 12345!
