package com.velmora.shop.model;

/** A customer as the shop keeps it. */
public class Customer {
    private long id;
    private String name;
    private String email;
    private int creditLimit;
    public String region;   // still written by the old batch import

    public Customer() {
    }

    public Customer(long id, String name, String email) {
        this.id = id;
        this.name = name;
        this.email = email;
    }

    public long getId() { return id; }
    public String getName() { return name; }
    public String getEmail() { return email; }
    public int getCreditLimit() { return creditLimit; }
    public void setCreditLimit(int creditLimit) { this.creditLimit = creditLimit; }

    @Override
    public boolean equals(Object other) {
        return other instanceof Customer c && c.id == id;
    }
}
