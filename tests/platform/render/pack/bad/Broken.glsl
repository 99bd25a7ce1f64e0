@shader Test/Broken
@properties
colour _Color 1 1 1 1
@vertex
void main() {}
@fragment
void main() {}
